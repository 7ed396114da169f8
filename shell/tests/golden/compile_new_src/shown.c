#ifndef _CONSOLE
#error compiled without the project's defines
#endif
int shown(void) { return _CONSOLE; }
