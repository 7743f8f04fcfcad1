/* A library with one function, loaded by the loader's tests. */
int Answer(void) {
    return 42;
}
