// Defines Shape::Width outside its class, with a constant result of 0.
int Shape::Width() { return 0; }
