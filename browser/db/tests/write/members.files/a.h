/* The one int is private because no access label comes before it. */
class A
{
    int x;
};
