// The engine's own elementary functions: sin, cos, tan, their inverses, exp, exp2, log, log2 and
// pow, made of nothing but IEEE additions, multiplications, divisions and square roots (which
// every platform rounds alike), so a simulation gives the same bits natively and in WebAssembly.
// Each platform's libm is free to round these functions its own way, and a car that steers by a
// libm sine drifts to another end of the track in the browser.
//
// Accurate to within a unit in the last place of a float (the float overloads) and to about
// 1e-15 relative in double; non-finite inputs and the signed zeros behave as in C. Arguments past
// 1e9 radians are reduced by fmod first (exact, but far from the last place of a real angle).
//
// Simulation code (physics, vehicles, game rules, the bot, collision geometry) calls these, never
// std::sin and friends. Drawing-only code may use either.
#pragma once

namespace plat {

double sin(double x);
double cos(double x);
double tan(double x);
// sin(x) and cos(x) together, bit for bit what the two calls give, for about the price of one:
// the argument is reduced once.
void sincos(double x, double& s, double& c);
double asin(double x);
double acos(double x);
double atan(double x);
double atan2(double y, double x);
double exp(double x);
double exp2(double x);
double log(double x);
double log2(double x);
double pow(double x, double y);

// Float arguments are worked in double and rounded once.
inline float sin(float x) { return static_cast<float>(sin(static_cast<double>(x))); }
inline float cos(float x) { return static_cast<float>(cos(static_cast<double>(x))); }
inline void sincos(float x, float& s, float& c) {
  double sd = 0, cd = 0;
  sincos(static_cast<double>(x), sd, cd);
  s = static_cast<float>(sd);
  c = static_cast<float>(cd);
}
inline float tan(float x) { return static_cast<float>(tan(static_cast<double>(x))); }
inline float asin(float x) { return static_cast<float>(asin(static_cast<double>(x))); }
inline float acos(float x) { return static_cast<float>(acos(static_cast<double>(x))); }
inline float atan(float x) { return static_cast<float>(atan(static_cast<double>(x))); }
inline float atan2(float y, float x) {
  return static_cast<float>(atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float exp(float x) { return static_cast<float>(exp(static_cast<double>(x))); }
inline float exp2(float x) { return static_cast<float>(exp2(static_cast<double>(x))); }
inline float log(float x) { return static_cast<float>(log(static_cast<double>(x))); }
inline float log2(float x) { return static_cast<float>(log2(static_cast<double>(x))); }
inline float pow(float x, float y) {
  return static_cast<float>(pow(static_cast<double>(x), static_cast<double>(y)));
}

}  // namespace plat
