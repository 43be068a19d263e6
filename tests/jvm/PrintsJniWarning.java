// Prints a line as -Xcheck:jni would: the JVM test runner must fail on it.
public final class PrintsJniWarning {
  public static void main(String[] args) {
    System.out.println("WARNING in native method: JNI call made with exception pending");
  }
}
