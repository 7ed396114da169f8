// The kit's last class.
class Tail {
 public:
  void Close();
};
