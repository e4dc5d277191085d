// A shared library with the file name of one the programs open when first needed, and none of its
// functions.
extern "C" int kivo_stand_in_library();

extern "C" int kivo_stand_in_library()
{
    return 0;
}
