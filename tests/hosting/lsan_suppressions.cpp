// Leaks that third-party plug-ins and the libraries they pull in keep when they are unloaded are
// theirs, not ours; the leak checker of the sanitizer build is told to pass over them.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:amsynth_vst.so\n"
           "leak:lsp-plugins\n"
           "leak:Kars-vst.so\n"
           "leak:MaFreeverb-vst.so\n"
           "leak:3BandEQ-vst.so\n";
}
