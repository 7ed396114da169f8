// C++ of the kit: linked data to draw as a graph, a circular singly linked list of three nodes,
// a small binary tree, a structure of two members and an array of twelve numbers. Exits with a
// sum over all of them.
#include "kit.h"

struct Node {
  int value;
  Node* next;
};

struct Tree {
  int key;
  Tree* left;
  Tree* right;
};

struct Point {
  int x;
  int y;
};

extern "C" int start(void) {
  Node first, second, third;
  first.value = 1;
  first.next = &second;
  second.value = 2;
  second.next = &third;
  third.value = 3;
  third.next = &first;
  Node* ring = &first;
  Tree top, low, high, seven;
  top.key = 5;
  top.left = &low;
  top.right = &high;
  low.key = 3;
  low.left = low.right = 0;
  high.key = 8;
  high.left = &seven;
  high.right = 0;
  seven.key = 7;
  seven.left = seven.right = 0;
  Tree* tree = &top;
  Point where;
  where.x = 4;
  where.y = -7;
  int counts[12];
  for (int i = 0; i < 12; ++i) counts[i] = 10 * i;
  int sum = 0;
  for (Node* n = ring;;) {
    sum += n->value;
    n = n->next;
    if (n == ring) break;
  }
  sum += where.x + where.y + counts[11] + tree->right->left->key;
  where.x = sum;
  where.y = where.x - 100;
  ExitProcess(unsigned(sum + where.x + where.y));
  return 0;
}
