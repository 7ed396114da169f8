// Declares Tracer with a private Trace, whose body outside the class does nothing.
class Tracer { void Trace(); };
void Tracer::Trace() {}
