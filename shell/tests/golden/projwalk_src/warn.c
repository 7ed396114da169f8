int shown(void)
{
  int *p = 5;
  return missing + (p != 0);
}
