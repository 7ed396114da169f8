A0=x
A1=$(A0)$(A0)
A2=$(A1)$(A1)
all:
	echo $(A2)
