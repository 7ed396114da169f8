/*
 * Adds what the virtual Legs call returns to fed, so a Bird contributes its override's result.
 */
#include "zoo.h"

namespace zoo
{
namespace keep
{
void Keeper::Feed(Animal& a)
{
    fed = fed + a.Legs();
}
}
}
