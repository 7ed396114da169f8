!ERROR stop
