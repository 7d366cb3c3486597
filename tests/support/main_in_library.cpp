// The program of bc_library_program (cmake/BcTargets.cmake): its main, like the rest of its code,
// is in the program's own shared library, which the JVM loads as the library.
