#define NAME"
NAME
