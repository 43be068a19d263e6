// Host stand-in base of camera classes that record the log lines their plug-in sends them.
package qx.brennovar.tessaly;

import java.util.ArrayList;
import java.util.List;

/**
 * The logFromNative overloads a plug-in calls, recording each line (and echoing it, unless told
 * not to). The camera class itself declares the native methods: their export names follow it.
 */
public abstract class LogRecordingCamera {
  /** One logFromNative call: the text, and the int when the (String, int) overload was used. */
  public static final class LogLine {
    public final String text;
    public final boolean hasValue;
    public final int value;

    LogLine(String text, boolean hasValue, int value) {
      this.text = text;
      this.hasValue = hasValue;
      this.value = value;
    }

    @Override
    public String toString() {
      return hasValue ? text + value : text;  // the host shows the value right after its text
    }
  }

  private final String name;
  private final List<LogLine> logLines = new ArrayList<>();
  private boolean echo = true;

  /** name marks the echoed lines: "[name] text". */
  protected LogRecordingCamera(String name) {
    this.name = name;
  }

  /** The lines logged so far, oldest first. */
  public List<LogLine> logLines() {
    return logLines;
  }

  public void clearLog() {
    logLines.clear();
  }

  /** Whether each line is also printed as it arrives. */
  public void setEcho(boolean on) {
    echo = on;
  }

  public void logFromNative(String text) {
    record(new LogLine(text, false, 0));
  }

  public void logFromNative(String text, int value) {
    record(new LogLine(text, true, value));
  }

  private void record(LogLine line) {
    logLines.add(line);
    if (echo) {
      System.out.println("[" + name + "] " + line);
    }
  }
}
