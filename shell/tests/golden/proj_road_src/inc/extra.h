/* Found only through the project's include folder. */
#define EXTRA 7
