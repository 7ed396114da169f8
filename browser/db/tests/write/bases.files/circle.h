/* Three empty classes with no inheritance between them. */
class Shape {};
class Tracer {};
class Circle
{
};
