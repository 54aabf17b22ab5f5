/* Preloaded in sanitizer runs only. Mesa unloads its driver when the last GL context goes, before
 * LeakSanitizer reports; frames in an unloaded library cannot be symbolized, so the suppressions
 * for Mesa could not match them. Keeping every library loaded lets them match. */
int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
