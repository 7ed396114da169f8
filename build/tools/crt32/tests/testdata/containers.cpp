// The C++ library's containers, strings, atomics and traits: what a program prints with them.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

// Puts the standard containers, strings, atomics and type traits through fixed scenarios and
// prints results that do not depend on hash order or addresses. main runs the five groups in turn,
// and each works on its own locals. Counted serves the vector group by tracking live objects:
// every construction, copy or move adds one to alive and every destruction takes one off, while
// the assignments leave it alone because they neither create nor end an object.
struct Counted {
  static int alive;
  int v;
  explicit Counted(int x) : v(x) { ++alive; }
  Counted(const Counted& o) : v(o.v) { ++alive; }
  // noexcept matters to std::vector: when it reallocates, it moves elements only if the move
  // cannot throw, and would otherwise copy this copyable type. The source still counts as alive
  // until its own destructor runs.
  Counted(Counted&& o) noexcept : v(o.v) {
    o.v = -1;
    ++alive;
  }
  Counted& operator=(const Counted&) = default;
  Counted& operator=(Counted&&) = default;
  ~Counted() { --alive; }
};
int Counted::alive = 0;

enum class Colour { red = 3, green = 5 };
struct Base {};
struct Derived : Base {};

static void Vectors() {
  std::vector<int> v = {5, 3, 9};
  for (int i = 0; i < 100; ++i) v.push_back(i * i % 37);
  v.insert(v.begin() + 1, 42);
  // Removes seven elements, the 9 and the first six computed values, so the vector starts 5, 42,
  // 3, 36.
  v.erase(v.begin() + 3, v.begin() + 10);
  v.insert(v.end(), {7, 8});
  // The size has gone 3, 103, 104, 97, 99; cutting it to 50 also discards the 7 and 8 just
  // appended.
  v.resize(50);
  long sum = 0;
  for (int x : v) sum += x;
  std::printf("vector: size %u sum %ld first %d %d %d last %d\n", unsigned(v.size()), sum, v[0], v[1], v[2], v.back());
  v.push_back(v[0]);  // an element of the vector itself, while it grows
  std::printf("vector: pushed own element %d\n", v.back());
  // Parentheses select the count-and-value constructor: three copies of "ab".
  std::vector<std::string> words(3, "ab");
  words.emplace_back("cd");
  words[1] += "x";
  std::vector<std::string> copy = words;
  // Move construction takes over the storage, which leaves copy empty, so its size prints as 0.
  std::vector<std::string> moved = std::move(copy);
  std::printf("vector of strings: %s %s %s %s (copy left with %u)\n", moved[0].c_str(), moved[1].c_str(),
              moved[2].c_str(), moved[3].c_str(), unsigned(copy.size()));
  {
    std::vector<Counted> c;
    for (int i = 0; i < 20; ++i) c.emplace_back(i);
    // The count goes from 20 to 19 here, back to 20 with the insert, whose temporary is destroyed
    // at the end of the statement, and to 19 after pop_back. The front is then 99 and c[5] holds
    // 4.
    c.erase(c.begin() + 5);
    c.insert(c.begin(), Counted(99));
    c.pop_back();
    std::printf("objects: %d alive, front %d, [5] %d\n", Counted::alive, c.front().v, c[5].v);
  }
  std::printf("objects after the vector: %d alive\n", Counted::alive);
  std::printf("equal: %d %d\n", int(words == moved), int(std::vector<int>{1, 2} != std::vector<int>{1, 2}));
}

static void Maps() {
  std::unordered_map<int, int> squares;
  for (int i = 0; i < 1000; ++i) squares[i] = i * i;
  // Drops the 334 multiples of three from 0 to 999, leaving 666 entries. That is why 6 is absent,
  // while at(10), which throws for a missing key, finds its entry.
  for (int i = 0; i < 1000; i += 3) squares.erase(i);
  long long sum = 0;
  for (const auto& kv : squares) sum += kv.first + kv.second;
  std::printf("map: size %u sum %lld has 4 %u has 6 %u at(10) %d\n", unsigned(squares.size()), sum,
              unsigned(squares.count(4)), unsigned(squares.count(6)), squares.at(10));
  std::unordered_map<std::string, std::vector<int>> byName;
  const char* names[] = {"alpha", "beta", "gamma", "beta", "alpha", "beta"};
  // operator[] creates an empty vector the first time a name appears, so no separate insertion is
  // needed.
  for (int i = 0; i < 6; ++i) byName[names[i]].push_back(i);
  // "delta" is looked up with find because operator[] would insert it and spoil the try_emplace
  // check below.
  std::printf("by name: alpha %u beta %u gamma %u delta %s\n", unsigned(byName["alpha"].size()),
              unsigned(byName["beta"].size()), unsigned(byName["gamma"].size()),
              byName.find("delta") == byName.end() ? "missing" : "found");
  // The key exists, so the stored vector keeps its two elements and r.second is false.
  auto r = byName.emplace("alpha", std::vector<int>{1});
  // The arguments after the key go to the vector constructor: two elements of value 7, hence size
  // 2.
  auto s = byName.try_emplace("delta", 2, 7);
  std::printf("emplace: alpha new %d, delta new %d size %u\n", int(r.second), int(s.second), unsigned(s.first->second.size()));
  std::unordered_map<const void*, unsigned> pointers;
  int cells[64];
  // Only the addresses of the cells serve as keys; their contents are never read.
  for (int i = 0; i < 64; ++i) pointers[&cells[i]] = unsigned(i);
  std::printf("pointers: %u %u\n", unsigned(pointers.size()), pointers[&cells[17]]);
  std::unordered_map<std::string, int> listed = {{"x", 1}, {"y", 2}};
  std::unordered_map<std::string, int> copied = listed;
  // Changed after the copy was made, so copied must still show x=1.
  listed["x"] = 5;
  std::printf("initialiser list: %u x=%d\n", unsigned(copied.size()), copied["x"]);
}

static void Strings() {
  std::string s = "Hello";
  s += ", ";
  s.append("world");
  s.push_back('!');
  std::string t = s.substr(7, 5);
  std::printf("string: \"%s\" (%u) \"%s\" find %u rfind %u npos %d\n", s.c_str(), unsigned(s.size()), t.c_str(),
              unsigned(s.find("o")), unsigned(s.rfind('o')), int(s.find("xyz") == std::string::npos));
  s.insert(0, ">> ");
  // Removes "Hello, " from behind the prefix; with the replacement the text becomes "[] world!",
  // where 'w' is at 3 and the last character other than '!' at 7.
  s.erase(3, 7);
  s.replace(0, 2, "[]");
  std::printf("edited: \"%s\" first of \"lw\" %u last not of \"!\" %u\n", s.c_str(), unsigned(s.find_first_of("lw")),
              unsigned(s.find_last_not_of("!")));
  std::string a = "apple", b = "banana";
  // compare() promises only the sign of its result, so the value is reduced to -1 or 1 before
  // printing.
  std::printf("compare: %d %d %d %d\n", int(a < b), int(a == "apple"), int("banana" == b), a.compare(b) < 0 ? -1 : 1);
  std::string big;
  for (int i = 0; i < 500; ++i) big += std::to_string(i % 10);
  std::printf("long: %u chars, [250] %c, ends %s\n", unsigned(big.size()), big[250], big.substr(big.size() - 5).c_str());
  // The last number does not fit a 32-bit int, so it depends on the unsigned overload of
  // to_string. The result is "abc-123000000000".
  std::string joined = std::string("a") + "b" + 'c' + std::to_string(-12) + std::to_string(3000000000u);
  std::printf("joined: %s\n", joined.c_str());
  std::string empty;
  std::printf("empty: \"%s\" %u %d\n", empty.c_str(), unsigned(empty.size()), int(empty.empty()));
}

static void Atomics() {
  std::atomic<int> n{5};
  ++n;
  n += 10;
  // n has gone 5, 6, 16, so the expected value matches and 40 is stored; the exchange then returns
  // 40 and leaves 7.
  int expected = 16;
  bool swapped = n.compare_exchange_strong(expected, 40);
  int old = n.exchange(7);
  std::atomic<unsigned long> refs{1};
  refs.fetch_add(3);
  int cells[4] = {1, 2, 3, 4};
  std::atomic<int*> p{cells};
  // Atomic pointer arithmetic counts in elements, so p ends at the third cell, which holds 3.
  p += 2;
  std::printf("atomic: %d swapped %d old %d refs %lu *p %d\n", n.load(), int(swapped), old, refs.load(), *p.load());
}

static void Traits() {
  std::printf("traits: %d %d %d %d %d %d %d %d\n", int(std::is_integral_v<long>), int(std::is_integral_v<double>),
              int(std::is_enum_v<Colour>), int(std::is_pointer_v<const int*>), int(std::is_base_of_v<Base, Derived>),
              int(std::is_same_v<std::remove_cv_t<const volatile int>, int>),
              int(std::is_same_v<std::remove_reference_t<int&&>, int>), int(std::is_floating_point_v<float>));
  // Class types are neither signed nor unsigned; the traits answer false for them instead of
  // failing to compile.
  std::printf("signs: %d %d %d %d %d\n", int(std::is_signed_v<int>), int(std::is_signed_v<unsigned char>),
              int(std::is_unsigned_v<unsigned long>), int(std::is_signed_v<Base>), int(std::is_unsigned_v<std::string>));
  auto pr = std::make_pair(3, std::string("three"));
  std::pair<int, std::string> other = pr;
  other.first = 4;
  // The first members, 3 and 4, decide the order, so the equal strings do not matter.
  std::printf("pair: %d %s %d\n", other.first, other.second.c_str(), int(pr < other));
  std::printf("sizes: %u %u\n", unsigned(sizeof(std::int32_t)), unsigned(sizeof(std::uint64_t)));
}

int main() {
  Vectors();
  Maps();
  Strings();
  Atomics();
  Traits();
  return 0;
}
