interface Drawable {
}
