/* Built by the optimiser: the parameter stays in ECX, where __fastcall passes it, for the whole
   function, so the debug information places it in that register. */
int __fastcall first_two(const char* text) {
  return text[0] + text[1];
}
