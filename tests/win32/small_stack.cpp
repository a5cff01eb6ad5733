// The program itself, linked with a stack of 512 KB instead of its own
// 8 MB: deep trees then reach the bottom of its reserve.
int zunt_main();

int main()
{
    return zunt_main();
}
