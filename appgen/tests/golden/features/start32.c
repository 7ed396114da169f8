/* Hello for 32-bit Windows */
int start(void) { return 32; }
