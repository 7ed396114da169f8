/* Test helper: writes a compound file with libgsf's writer, so that the layer's reader meets a file
 * it did not write. Usage: pfcom_gsfwrite OUT. The contents: streams "Alpha" (100 bytes), "Big"
 * (10000), "Empty" (0) and a storage "Sub" with "Inner" (5000) and "Tiny" (3); byte i of a stream
 * is (i * 7 + its size) & 255. */
#include <gsf/gsf-infile.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <stdio.h>
#include <stdlib.h>

static void put(GsfOutfile* dir, const char* name, size_t size) {
  GsfOutput* s = gsf_outfile_new_child(dir, name, FALSE);
  unsigned char* b = malloc(size ? size : 1);
  for (size_t i = 0; i < size; ++i) b[i] = (unsigned char)((i * 7 + size) & 255);
  if (size) gsf_output_write(s, size, b);
  gsf_output_close(s);
  g_object_unref(s);
  free(b);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: pfcom_gsfwrite OUT\n");
    return 2;
  }
  gsf_init();
  GError* err = NULL;
  GsfOutput* out = gsf_output_stdio_new(argv[1], &err);
  if (!out) {
    fprintf(stderr, "pfcom_gsfwrite: %s\n", err ? err->message : "cannot write");
    return 1;
  }
  GsfOutfile* ole = gsf_outfile_msole_new(out);
  g_object_unref(out);
  put(ole, "Alpha", 100);
  put(ole, "Big", 10000);
  put(ole, "Empty", 0);
  GsfOutput* sub = gsf_outfile_new_child(ole, "Sub", TRUE);
  put(GSF_OUTFILE(sub), "Inner", 5000);
  put(GSF_OUTFILE(sub), "Tiny", 3);
  gsf_output_close(sub);
  g_object_unref(sub);
  gsf_output_close(GSF_OUTPUT(ole));
  g_object_unref(ole);
  gsf_shutdown();
  return 0;
}
