// More shape code.
