MCC = cl
OBJS = main.obj util.obj
all: dll clean
dll: $(OBJS)
\tlink $(OBJS)
clean:
\tdel *.obj
