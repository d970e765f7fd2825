#ifndef CPUCORES_H
#define CPUCORES_H

// How many threads of heavy work the machine runs at once for this program.
class CCpuCores
{
public:
    // The processors this process may run on (a process limited to some of
    // the machine's, as by taskset or a container, counts only those), at
    // least one. The toolkit's idealThreadCount() counts every processor
    // online, so that workers sized by it crowded a limited process's few.
    static int usable();
};

#endif // CPUCORES_H
