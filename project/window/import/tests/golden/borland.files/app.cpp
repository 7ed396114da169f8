// Defines a single global, a minimal source for the app target.
int x;
