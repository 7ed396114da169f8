class Shape {
}
