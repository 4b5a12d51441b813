// A library that the Settings host injects before it loads bundles. The sample
// bundle uses this function without linking against the library, as a settings
// bundle uses what the tweak library exports.
extern "C" const char* sampleGreeting() { return "hello from the injected library"; }
