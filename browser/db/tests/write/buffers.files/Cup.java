class Cup
{
    int fill(int n) { return n; }
}
