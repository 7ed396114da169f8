/* Hello for 16-bit Windows */
int start(void) { return 16; }
