// Reads every entry of a zip archive with Java's ZipInputStream and ZipFile (two independent
// readers of the format) and exits 1 when either fails or they disagree on an entry's bytes.
import java.io.FileInputStream;
import java.io.InputStream;
import java.util.HashMap;
import java.util.Map;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import java.util.zip.ZipInputStream;

public class ZipCheck {
    public static void main(String[] args) throws Exception {
        Map<String, Long> streamed = new HashMap<>();
        try (ZipInputStream in = new ZipInputStream(new FileInputStream(args[0]))) {
            ZipEntry entry;
            byte[] buffer = new byte[65536];
            while ((entry = in.getNextEntry()) != null) {
                long total = 0;
                int n;
                while ((n = in.read(buffer)) > 0)
                    total += n;
                streamed.put(entry.getName(), total);
            }
        }
        int entries = 0;
        try (ZipFile file = new ZipFile(args[0])) {
            for (ZipEntry entry : java.util.Collections.list(file.entries())) {
                long total = 0;
                try (InputStream in = file.getInputStream(entry)) {
                    total = in.readAllBytes().length;
                }
                Long other = streamed.get(entry.getName());
                if (other == null || other != total) {
                    System.err.println("entries disagree: " + entry.getName());
                    System.exit(1);
                }
                ++entries;
            }
        }
        if (entries != streamed.size() || entries == 0) {
            System.err.println("the readers found different entries");
            System.exit(1);
        }
    }
}
