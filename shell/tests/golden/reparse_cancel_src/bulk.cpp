// The parts of a drawing kit, one class each: a source long enough that its parse takes a while.
// Part 1 of the kit.
class Part001 {
 public:
  Part001();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 2 of the kit.
class Part002 {
 public:
  Part002();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 3 of the kit.
class Part003 {
 public:
  Part003();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 4 of the kit.
class Part004 {
 public:
  Part004();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 5 of the kit.
class Part005 {
 public:
  Part005();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 6 of the kit.
class Part006 {
 public:
  Part006();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 7 of the kit.
class Part007 {
 public:
  Part007();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 8 of the kit.
class Part008 {
 public:
  Part008();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 9 of the kit.
class Part009 {
 public:
  Part009();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 10 of the kit.
class Part010 {
 public:
  Part010();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 11 of the kit.
class Part011 {
 public:
  Part011();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 12 of the kit.
class Part012 {
 public:
  Part012();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 13 of the kit.
class Part013 {
 public:
  Part013();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 14 of the kit.
class Part014 {
 public:
  Part014();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 15 of the kit.
class Part015 {
 public:
  Part015();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 16 of the kit.
class Part016 {
 public:
  Part016();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 17 of the kit.
class Part017 {
 public:
  Part017();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 18 of the kit.
class Part018 {
 public:
  Part018();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 19 of the kit.
class Part019 {
 public:
  Part019();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 20 of the kit.
class Part020 {
 public:
  Part020();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 21 of the kit.
class Part021 {
 public:
  Part021();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 22 of the kit.
class Part022 {
 public:
  Part022();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 23 of the kit.
class Part023 {
 public:
  Part023();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 24 of the kit.
class Part024 {
 public:
  Part024();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 25 of the kit.
class Part025 {
 public:
  Part025();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 26 of the kit.
class Part026 {
 public:
  Part026();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 27 of the kit.
class Part027 {
 public:
  Part027();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 28 of the kit.
class Part028 {
 public:
  Part028();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 29 of the kit.
class Part029 {
 public:
  Part029();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 30 of the kit.
class Part030 {
 public:
  Part030();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 31 of the kit.
class Part031 {
 public:
  Part031();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 32 of the kit.
class Part032 {
 public:
  Part032();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 33 of the kit.
class Part033 {
 public:
  Part033();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 34 of the kit.
class Part034 {
 public:
  Part034();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 35 of the kit.
class Part035 {
 public:
  Part035();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 36 of the kit.
class Part036 {
 public:
  Part036();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 37 of the kit.
class Part037 {
 public:
  Part037();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 38 of the kit.
class Part038 {
 public:
  Part038();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 39 of the kit.
class Part039 {
 public:
  Part039();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 40 of the kit.
class Part040 {
 public:
  Part040();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 41 of the kit.
class Part041 {
 public:
  Part041();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 42 of the kit.
class Part042 {
 public:
  Part042();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 43 of the kit.
class Part043 {
 public:
  Part043();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 44 of the kit.
class Part044 {
 public:
  Part044();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 45 of the kit.
class Part045 {
 public:
  Part045();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 46 of the kit.
class Part046 {
 public:
  Part046();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 47 of the kit.
class Part047 {
 public:
  Part047();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 48 of the kit.
class Part048 {
 public:
  Part048();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 49 of the kit.
class Part049 {
 public:
  Part049();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 50 of the kit.
class Part050 {
 public:
  Part050();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 51 of the kit.
class Part051 {
 public:
  Part051();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 52 of the kit.
class Part052 {
 public:
  Part052();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 53 of the kit.
class Part053 {
 public:
  Part053();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 54 of the kit.
class Part054 {
 public:
  Part054();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 55 of the kit.
class Part055 {
 public:
  Part055();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 56 of the kit.
class Part056 {
 public:
  Part056();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 57 of the kit.
class Part057 {
 public:
  Part057();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 58 of the kit.
class Part058 {
 public:
  Part058();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 59 of the kit.
class Part059 {
 public:
  Part059();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 60 of the kit.
class Part060 {
 public:
  Part060();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 61 of the kit.
class Part061 {
 public:
  Part061();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 62 of the kit.
class Part062 {
 public:
  Part062();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 63 of the kit.
class Part063 {
 public:
  Part063();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 64 of the kit.
class Part064 {
 public:
  Part064();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 65 of the kit.
class Part065 {
 public:
  Part065();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 66 of the kit.
class Part066 {
 public:
  Part066();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 67 of the kit.
class Part067 {
 public:
  Part067();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 68 of the kit.
class Part068 {
 public:
  Part068();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 69 of the kit.
class Part069 {
 public:
  Part069();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 70 of the kit.
class Part070 {
 public:
  Part070();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 71 of the kit.
class Part071 {
 public:
  Part071();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 72 of the kit.
class Part072 {
 public:
  Part072();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 73 of the kit.
class Part073 {
 public:
  Part073();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 74 of the kit.
class Part074 {
 public:
  Part074();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 75 of the kit.
class Part075 {
 public:
  Part075();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 76 of the kit.
class Part076 {
 public:
  Part076();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 77 of the kit.
class Part077 {
 public:
  Part077();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 78 of the kit.
class Part078 {
 public:
  Part078();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 79 of the kit.
class Part079 {
 public:
  Part079();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 80 of the kit.
class Part080 {
 public:
  Part080();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 81 of the kit.
class Part081 {
 public:
  Part081();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 82 of the kit.
class Part082 {
 public:
  Part082();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 83 of the kit.
class Part083 {
 public:
  Part083();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 84 of the kit.
class Part084 {
 public:
  Part084();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 85 of the kit.
class Part085 {
 public:
  Part085();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 86 of the kit.
class Part086 {
 public:
  Part086();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 87 of the kit.
class Part087 {
 public:
  Part087();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 88 of the kit.
class Part088 {
 public:
  Part088();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 89 of the kit.
class Part089 {
 public:
  Part089();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 90 of the kit.
class Part090 {
 public:
  Part090();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 91 of the kit.
class Part091 {
 public:
  Part091();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 92 of the kit.
class Part092 {
 public:
  Part092();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 93 of the kit.
class Part093 {
 public:
  Part093();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 94 of the kit.
class Part094 {
 public:
  Part094();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 95 of the kit.
class Part095 {
 public:
  Part095();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 96 of the kit.
class Part096 {
 public:
  Part096();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 97 of the kit.
class Part097 {
 public:
  Part097();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 98 of the kit.
class Part098 {
 public:
  Part098();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 99 of the kit.
class Part099 {
 public:
  Part099();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 100 of the kit.
class Part100 {
 public:
  Part100();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 101 of the kit.
class Part101 {
 public:
  Part101();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 102 of the kit.
class Part102 {
 public:
  Part102();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 103 of the kit.
class Part103 {
 public:
  Part103();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 104 of the kit.
class Part104 {
 public:
  Part104();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 105 of the kit.
class Part105 {
 public:
  Part105();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 106 of the kit.
class Part106 {
 public:
  Part106();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 107 of the kit.
class Part107 {
 public:
  Part107();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 108 of the kit.
class Part108 {
 public:
  Part108();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 109 of the kit.
class Part109 {
 public:
  Part109();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 110 of the kit.
class Part110 {
 public:
  Part110();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 111 of the kit.
class Part111 {
 public:
  Part111();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 112 of the kit.
class Part112 {
 public:
  Part112();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 113 of the kit.
class Part113 {
 public:
  Part113();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 114 of the kit.
class Part114 {
 public:
  Part114();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 115 of the kit.
class Part115 {
 public:
  Part115();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 116 of the kit.
class Part116 {
 public:
  Part116();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 117 of the kit.
class Part117 {
 public:
  Part117();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 118 of the kit.
class Part118 {
 public:
  Part118();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 119 of the kit.
class Part119 {
 public:
  Part119();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};

// Part 120 of the kit.
class Part120 {
 public:
  Part120();
  int Size() const;
  void Resize(int by);

 private:
  int m_size;
  int m_limit;
};
