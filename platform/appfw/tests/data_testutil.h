// Helpers of the data classes' tests.
#pragma once

#include "appfw/exception.h"

// Whether f throws an exception of class E; the exception is deleted as a catcher must.
template <class E, class F>
bool DataTestThrows(F f) {
  try {
    f();
  } catch (E* e) {
    e->Delete();
    return true;
  } catch (CException* e) {
    e->Delete();
  }
  return false;
}
