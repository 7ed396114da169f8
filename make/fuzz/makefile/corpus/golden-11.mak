X = $(LATER) one.c
X = $(X:.c=.obj)
LATER = two.c
!MESSAGE $(X)
