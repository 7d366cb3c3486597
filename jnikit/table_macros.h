// Small preprocessor helpers for the tables that generate named functions: a row lists its
// parameter kinds, and these turn the list into a named parameter list and an argument list.
#pragma once

#define BC_CAT(a, b) BC_CAT_I(a, b)
#define BC_CAT_I(a, b) a##b

// Number of arguments, 0 to 9.
#define BC_NARGS(...) BC_NARGS_I(__VA_OPT__(__VA_ARGS__, ) 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define BC_NARGS_I(_1, _2, _3, _4, _5, _6, _7, _8, _9, N, ...) N

// BC_PARAMS(M, Int, Text) gives "M(Int) a0, M(Text) a1".
#define BC_PARAMS(M, ...) BC_CAT(BC_PARAMS_, BC_NARGS(__VA_ARGS__))(M __VA_OPT__(, ) __VA_ARGS__)
#define BC_PARAMS_0(M)
#define BC_PARAMS_1(M, T0) M(T0) a0
#define BC_PARAMS_2(M, T0, T1) BC_PARAMS_1(M, T0), M(T1) a1
#define BC_PARAMS_3(M, T0, T1, T2) BC_PARAMS_2(M, T0, T1), M(T2) a2
#define BC_PARAMS_4(M, T0, T1, T2, T3) BC_PARAMS_3(M, T0, T1, T2), M(T3) a3
#define BC_PARAMS_5(M, T0, T1, T2, T3, T4) BC_PARAMS_4(M, T0, T1, T2, T3), M(T4) a4
#define BC_PARAMS_6(M, T0, T1, T2, T3, T4, T5) BC_PARAMS_5(M, T0, T1, T2, T3, T4), M(T5) a5
#define BC_PARAMS_7(M, T0, T1, T2, T3, T4, T5, T6) \
  BC_PARAMS_6(M, T0, T1, T2, T3, T4, T5), M(T6) a6
#define BC_PARAMS_8(M, T0, T1, T2, T3, T4, T5, T6, T7) \
  BC_PARAMS_7(M, T0, T1, T2, T3, T4, T5, T6), M(T7) a7
#define BC_PARAMS_9(M, T0, T1, T2, T3, T4, T5, T6, T7, T8) \
  BC_PARAMS_8(M, T0, T1, T2, T3, T4, T5, T6, T7), M(T8) a8

// BC_ARGS(Int, Text) gives "a0, a1": the names that BC_PARAMS gave.
#define BC_ARGS(...) BC_CAT(BC_ARGS_, BC_NARGS(__VA_ARGS__))
#define BC_ARGS_0
#define BC_ARGS_1 a0
#define BC_ARGS_2 BC_ARGS_1, a1
#define BC_ARGS_3 BC_ARGS_2, a2
#define BC_ARGS_4 BC_ARGS_3, a3
#define BC_ARGS_5 BC_ARGS_4, a4
#define BC_ARGS_6 BC_ARGS_5, a5
#define BC_ARGS_7 BC_ARGS_6, a6
#define BC_ARGS_8 BC_ARGS_7, a7
#define BC_ARGS_9 BC_ARGS_8, a8
