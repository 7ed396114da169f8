A = a.c
B = sub\b.c
SRCS = $(A) $(B)
OBJS = $(SRCS:.c=.obj)
!MESSAGE $(OBJS)
S = a.c b.c
X = $(S)
X = $(X:.c=.obj:)
X = $(X: = X/)
X = $(X::=)
!MESSAGE [$(X)]
