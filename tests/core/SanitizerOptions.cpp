// The engine's routine-frame pool keeps freed frames for reuse until the program ends; its free
// lists are function-local statics, destroyed before LeakSanitizer looks, so the kept frames read
// as leaks in every test that ran a routine. Only that allocation site is exempted.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:sb::Routine::promise_type::operator new\n";
}
