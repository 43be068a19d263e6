/* Machine-dependent JNI types for Windows builds: the JDK on the build machine ships only its own. */
#ifndef PROJECT_JNI_MD_H
#define PROJECT_JNI_MD_H

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef long jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
