/* Empty classes used as public bases: D derives from three of them, E from one. */
class A {};
class B {};
class C {};
class D : public A, public B, public C
{
};
class E : public A
{
};
