X = 1
!ELSE
all:
	echo never
