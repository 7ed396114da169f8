step:
	tools\slow.exe

clean:
	rem nothing to clean
