A = $(B:x=y)
B = $(A)
all:
	echo $(A)
