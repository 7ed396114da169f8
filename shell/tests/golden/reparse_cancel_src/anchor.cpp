// The kit's first class.
class Anchor {
 public:
  int Count() const;

 private:
  int m_count;
};
