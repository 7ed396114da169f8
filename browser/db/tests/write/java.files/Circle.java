class Circle
{
}
