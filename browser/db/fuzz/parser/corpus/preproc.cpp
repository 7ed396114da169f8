#define F(x) #x
#define G(a,b) a##b
#define M M
a->*b __inline _fastcall __fastcall
F(  x   y  ) G(x,y) M
#if X <= 3
yes1
#endif
#if !!1
no1
#endif
#if 1 || X
yes2
#else
no2
#endif
.5 .. "abc
