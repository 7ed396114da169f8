int locked;
