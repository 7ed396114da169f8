/* Holds one public int without an initialiser, so a plain local Lid leaves it indeterminate. */
class Lid
{
public:
    int w;
};
