// Kept as it is.
